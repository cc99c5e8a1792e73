#pragma once
// The sales staff features in the main window: the customer picker behind ctx.pickCustomer, the
// reports window, and the page "Sanal Pos".

class QWidget;

namespace session {
struct MainContext;
}

namespace account {

class SanalPosPage;

// Fills ctx.pickCustomer and builds the page "Sanal Pos" ("ss").
SanalPosPage* installStaff(session::MainContext& ctx);

// The customer picker over owner with the cart and order-state counts; true when a customer was
// picked ("Vazgeç" ends the program).
bool cariSec(session::MainContext& ctx, QWidget* owner);

// The reports window, maximised and modal, over its own copy of the main connection.
void raporlariAc(session::MainContext& ctx);

}  // namespace account
