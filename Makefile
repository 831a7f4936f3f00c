# The front of the build: `make run` starts the program, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: deps ui build run test test-asan test-tsan bench fuzz clean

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
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_SANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS)
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 900

# ThreadSanitizer over the tests that share state between threads (TSAN_TESTS is a ctest regex).
TSAN_TESTS ?= Threads
test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -R '$(TSAN_TESTS)'

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVELIN_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@echo "benchmarks are in build-bench/bench/"

# libFuzzer over the PDF text layer for FUZZ_SECONDS (clang and libclang-rt-14-dev needed).
FUZZ_SECONDS ?= 300
fuzz: deps ui
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz.sh

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
