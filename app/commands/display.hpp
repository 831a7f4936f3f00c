#pragma once
// The anonymised display: names, card numbers and phones masked in what the reading
// commands answer, for showing the program without showing the user's money.
namespace korvelin::commands {

// On when KORVELIN_ANON holds exactly "1" now; read afresh by every command, never
// cached, so "1 ", "01" and "true" all leave it off.
bool anonymised_display();

}  // namespace korvelin::commands
