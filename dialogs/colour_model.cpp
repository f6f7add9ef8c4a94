#include "dialogs/colour_model.h"
