#pragma once

#include "symbols/aprssymbol.h"

#include <string>

namespace kepaprs {

// What a person calls the symbol ("Car", "Weather station"), with its overlay character when it
// has one ("Digipeater (overlay S)"); "No symbol" for none.
std::string SymbolName(AprsSymbol symbol);

} // namespace kepaprs
