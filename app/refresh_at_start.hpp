#pragma once
// The central bank's data brought up to date at every start, on a thread of its own so
// the window never waits for the network. New rates empty the cached book, tell the
// page with "books-changed" and build the book again at once.
#include <cstdio>

#include "cbr/site.hpp"
#include "commands/app.hpp"

namespace korvelin::main {

// The program's hook: starts the refresh thread and returns at once; nobody waits for
// it, and its failures go to standard error. The book is built again at once on that
// thread when the refresh emptied it.
// The refresh waits there for the start's build of the book, if one is under way.
void setup_and_reload(const commands::App& app, const cbr::Site& site = cbr::Site{});

// The thread's body: the key-rate table (its failure is silent), then the exchange
// rates, on a writing connection of its own. A failure is written to `diagnostics` as
// "курсы ЦБ не загружены: {error}"; when any stored rate changed, the cached book is
// dropped and "books-changed" emitted once, and it gives true.
bool refresh_rates_at_start(const commands::App& app, const cbr::Site& site, std::FILE* diagnostics);

// The setup thread's whole work: the refresh, then the book built again on this thread
// when the refresh dropped it.
void refresh_and_reload(const commands::App& app, const cbr::Site& site, std::FILE* diagnostics);

}  // namespace korvelin::main
