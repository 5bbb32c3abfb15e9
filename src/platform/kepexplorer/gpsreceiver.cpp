#include "platform/kepexplorer/gpsreceiver.h"
