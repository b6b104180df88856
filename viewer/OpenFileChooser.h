#pragma once
// File > Open's question for a model file, as a hook (support/HookScope.h): the application
// installs its file dialog, a test a chooser that answers itself.

#include <functional>

#include "platform/mfc/String.h"

// Asks the user for a model file to open, over the main window: the path, empty when the user
// cancels.
using OpenFileChooser = std::function<CString()>;
// Installs the chooser (an empty function for none, and File > Open opens nothing). Returns the
// previous chooser.
OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser);
// The file dialog with the model preview, starting in the application's open-file folder.
CString ChooseModelFileToOpen();
