#pragma once

namespace kepaprs {

// The command-line keywords, in the order they are applied. Both the start-up and `--help` read
// this table, so what the help lists is what the program does.
enum class KeywordKind {
    Language,      // sets the language named by the target
    Switch,        // turns the target item on, or off with the NO form
    On,            // turns the target item on
    PositionDelay, // as Switch; the plain form also locks the item
    Connect,       // clicks the target item only when the map is not connected yet
};

struct Keyword {
    const char *word;
    bool hasNoForm;
    KeywordKind kind;
    const char *target; // an item, or the language name
    const char *what;   // what it switches, for the help
};

inline constexpr Keyword kKeywords[] = {
    {"FRENCH", false, KeywordKind::Language, "French",
     "French layout (database menu in French, Rino menu and all but the name column hidden, AGWPE link "
     "toggled, close box disabled)"},
    {"ENGLISH", false, KeywordKind::Language, "ENGLISH", "lets the close box work again"},
    {"DATABASE", true, KeywordKind::Switch, "mnuDatabaseConnect", "database recording"},
    {"AGWPE", true, KeywordKind::Switch, "mnuServerAGWPE", "AGWPE packet engine link"},
    {"CONNECT", true, KeywordKind::Switch, "mnuServerConnect", "internet server link"},
    {"HUB", true, KeywordKind::Switch, "mnuHubListening", "hub listener"},
    {"GPRS", true, KeywordKind::Switch, "mnuGPRSlistening", "tracker listener"},
    {"ZERERO", true, KeywordKind::Switch, "mnuZerERO", "HTTP position listener"},
    {"DUMP", true, KeywordKind::Switch, "mnuHubHistory",
     "send the history to new hub clients (on by default)"},
    {"LOG", false, KeywordKind::On, "mnuLogOpen", "open the log file"},
    {"GEOFILTER", true, KeywordKind::Switch, "mnuMonitorFilter", "geographic filter"},
    {"LOG", false, KeywordKind::On, "mnuMonitorUpload", "upload only monitored positions"},
    {"TNC", true, KeywordKind::Switch, "mnuTncConnect", "TNC link"},
    {"KISS", true, KeywordKind::Switch, "mnuTNCKiss", "KISS mode of the TNC"},
    {"DECAY", true, KeywordKind::Switch, "mnuDecay", "fading colours"},
    {"STATELOAD", false, KeywordKind::On, "mnuStateLoad", "load the saved stations"},
    {"AUTOSAVE", true, KeywordKind::Switch, "mnuStateAutoSave", "save the stations every minute"},
    {"KEPEXPLORER", false, KeywordKind::Connect, "mnuKep",
     "connect to the map (start-up already does; the keyword only retries when that failed)"},
    {"MAPPOINT", false, KeywordKind::On, "mnuInterfacesMapPoint", "stations in a map viewer (KML)"},
    {"POSDELAY", true, KeywordKind::PositionDelay, "mnuInterfacesMappointDelay",
     "delayed upload to the map viewer (POSDELAY also locks the menu item)"},
    {"MAPPOINT", false, KeywordKind::On, "mnuRinoDownload", "automatic Rino download"},
    {"NMEA", false, KeywordKind::On, "mnuNMEAOpen", "own-position reports from the map"},
};

} // namespace kepaprs
