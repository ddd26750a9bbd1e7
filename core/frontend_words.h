// The front end's words kept between screens and their slots.
#pragma once
#include <cstdint>

// The front end's words kept between screens (the frames read the interlace fill), and their
// slots. Words 0..9 once held the save-slot buffers, which live in SaveSlotBuffers now; a slot
// that starts a run (a "FIRST") is followed by one word per player or per entry.
constexpr int FRONTENDSTATE_WORDS = 59;
constexpr int FE_SLOTBUFFERS = 0;       // ten words
constexpr int FE_INTERLACE = 10;        // a copy of the interlace option
constexpr int FE_INTERLACEFILL = 11;    // frames left in which the rows interlacing skips are cleared
constexpr int FE_PLAYERCOUNT = 12;      // the player count character select last ran with
constexpr int FE_MODEMENU = 13;         // main menu cursor
constexpr int FE_TIMEATTACKMENU = 14;   // time-attack menu cursor
constexpr int FE_MULTIPLAYERMENU = 15;  // multiplayer mode menu cursor
constexpr int FE_CHARCURSORS = 16;      // four words: character select cursor per player
constexpr int FE_COURSECURSOR = 20;     // course select list position
constexpr int FE_TENTHCHARACTER = 21;   // the slot-0 switch: 40 once the tenth character is unlocked
constexpr int FE_RETURNMENU = 22;       // the menu character select goes back to (3, 6 or 7)
constexpr int FE_LOADSAVECURSOR = 23;   // load and save: action in the low, slot in the high 16 bits
constexpr int FE_RANKINGROW = 24;       // time ranking: course row
constexpr int FE_RANKINGCHARACTER = 25; // time ranking: character
constexpr int FE_LOBBYFLAGS = 26;       // a copy of the lobby's game flags word
constexpr int FE_CONFIRMED = 29;        // four words: character select confirmed flag per player
constexpr int FE_MUSICTRACK = 33;       // the CD track the menus want, -1 none
constexpr int FE_OPTIONSPAGE = 34;      // the options screen's current page
constexpr int FE_CONNECTION = 35;       // lobby connection type: 1 IPX, 2 TCP/IP, 3 modem, 4 serial
// The lobby's connection types.
constexpr int32_t CONNECTION_NONE = 0;
constexpr int32_t CONNECTION_IPX = 1;
constexpr int32_t CONNECTION_TCPIP = 2;
constexpr int32_t CONNECTION_MODEM = 3;
constexpr int32_t CONNECTION_SERIAL = 4;
constexpr int FE_LOBBYSTATE = 36;       // the lobby's state machine
constexpr int FE_LOBBYTYPING = 37;      // the lobby's typing state
constexpr int FE_LOBBYCLEARED = 38;     // cleared when the lobby opens
constexpr int FE_LOBBYCHARACTER = 39;   // the lobby racer's character
constexpr int FE_LOBBYCOURSE = 40;      // the lobby's course list position
constexpr int FE_LOBBYMODE = 41;        // the lobby's race mode
constexpr int FE_CHOSENCHARACTERS = 42; // four words: the character each player chose
constexpr int FE_ALTF4COOLDOWN = 48;    // input reads left in which Alt+F4 is ignored
constexpr int FE_DISPLAYMODE = 49;      // index of the current display mode
constexpr int FE_FIRSTMODE = 50;        // first and last mode index of the current depth
constexpr int FE_LASTMODE = 51;
constexpr int FE_KEYMODE = 52;    // options key redefinition: 0 off, 1 set 1, 2 set 2, 3 showing
constexpr int FE_NEXTKEY = 53;    // the next key to redefine
constexpr int FE_JOYMODE = 54;    // joystick button redefinition mode
constexpr int FE_NEXTBUTTON = 55; // the next button step
constexpr int FE_JOYSTICK = 56;   // the joystick being redefined
constexpr int FE_BUTTONHELD = 57; // a button is still held

// From process start, put back by a reset.
struct FrontEndWordsState {
    int32_t FrontEndState[FRONTENDSTATE_WORDS] = {};
};
extern FrontEndWordsState frontEndWordsState;

inline constexpr auto& FrontEndState = frontEndWordsState.FrontEndState;
