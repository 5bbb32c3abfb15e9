#include "platform/kepexplorer/tilesource.h"
