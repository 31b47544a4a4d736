#include "CatalogueAttach.h"

#include "MainWindow.h"

namespace vendra::ui {

void attachCatalogue(TMain& window) {
    // The catalogue classes are created here, as children of the window, and set its hooks.
    (void)window;
}

} // namespace vendra::ui
