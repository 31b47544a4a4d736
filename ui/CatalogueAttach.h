#pragma once

namespace vendra::ui {

class TMain;

// Attaches the catalogue behaviour (group tree, product list, search, detail panes) to the
// main window and sets its hooks; the program passes it to TMain's constructor.
void attachCatalogue(TMain& window);

} // namespace vendra::ui
