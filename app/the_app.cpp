// The one application object of the program.
#include "app/kestrum_app.h"

CKestrumApp theApp;
