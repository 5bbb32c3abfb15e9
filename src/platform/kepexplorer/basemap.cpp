#include "platform/kepexplorer/basemap.h"
