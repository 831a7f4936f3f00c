# The front of the build: `make run` starts the program, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: deps ui build run test test-asan test-tsan bench fuzz clean install uninstall package reproducible

deps:
	scripts/deps.sh

# The interface bundle ui/dist, built before CMake runs so that the program embeds it.
ui: deps
	cd ui && npm run --silent build

build: deps ui
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/korvelin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer over every test.
test-asan: deps ui
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_SANITIZE=address,undefined -DKORVELIN_WERROR=ON
	cmake --build build-asan -j $(JOBS)
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 900

# ThreadSanitizer over every test group that starts threads or drives code that does
# (TSAN_GROUPS is a ctest label regex; each test is labelled with its group). The system's
# libraries are not instrumented: tests/support/tsan.supp names what is suppressed in them
# and why; a report whose frames are ours is never suppressed.
TSAN_GROUPS ?= ^(app|app_bank|base|cbr|import|invest|keyring|ledger|net|shell|store)$$
TSAN_OPTIONS_ALL = halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/support/tsan.supp
test-tsan: deps ui
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_SANITIZE=thread -DKORVELIN_WERROR=ON
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS='$(TSAN_OPTIONS_ALL)' ctest --test-dir build-tsan --output-on-failure -j $(JOBS) --timeout 1800 -L '$(TSAN_GROUPS)'

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVELIN_BENCH=ON -DKORVELIN_WERROR=ON
	cmake --build build-bench -j $(JOBS)
	@echo "benchmarks are in build-bench/bench/"

# libFuzzer over the PDF text layer for FUZZ_SECONDS (clang and libclang-rt-14-dev needed).
FUZZ_SECONDS ?= 300
fuzz: deps ui
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz.sh

# Installs the program for the user who runs it (PREFIX=/usr/local, as root: for everyone),
# removes exactly what that install wrote, or builds the Debian package in $(BUILD).
PREFIX ?= $(HOME)/.local
install: build
	scripts/install.sh $(BUILD) "$(PREFIX)"

uninstall:
	scripts/uninstall.sh "$(PREFIX)"

package: build
	scripts/package.sh $(BUILD)

# The package built again from a clone of the commit at another path, only what it needs,
# and compared with this build's: the same bytes.
reproducible: build
	tests/install/reproducible_test.sh . $(BUILD) $(JOBS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
