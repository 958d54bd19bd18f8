// The editor's number switches that a macro file sets by name (`@set NAME VALUE` of
// `kestomar macro run`): the switches no menu item sets, which the panels and the tools' toggles
// set in a window. One table row each (editor/macroswitches.cpp); each tool adds its own rows.
#pragma once

#include <string>
#include <vector>

struct MacroSwitch {
    const char* name;
    enum Kind { Int, Byte, Float } kind;
    void* value;
    double lo, hi;  // the accepted range, both ends included
};

// The table, in its order.
const std::vector<MacroSwitch>& MacroSwitches();
// The switch NAME set to VALUE (a decimal integer, or a number for a float switch); false,
// changing nothing, when no row is named NAME or VALUE is not a number of its kind inside its range.
bool SetMacroSwitch(const std::string& name, const std::string& value);
