#include "account/InstallStaff.h"
#include "app/TForm1.h"
#include "session/Guarded.h"

#include <exception>

void TForm1::musteritusClick() { CariDegistir(); }

void TForm1::CariDegistir() {
    // Whatever way the picker closed, the window follows the session's (possibly new) customer.
    if (context.pickCustomer) context.pickCustomer(this);
    AnaBilgiAl();
    // The counters on the tabs ("Bakiyeler (8)") belong to the customer: ask them again. A
    // failure is reported and the switch goes on.
    if (context.refreshBadges) session::guarded(context.refreshBadges);
    // A failed cart reload is reported after the window has left the previous customer's list.
    std::exception_ptr cartError;
    try {
        if (context.SepetAl) context.SepetAl();
    } catch (...) {
        cartError = std::current_exception();
    }
    if (context.clearStockList) context.clearStockList();
    else if (stok.active()) stok.emptyDataSet();
    setPageCaption(QStringLiteral("sstoklistesi"), QStringLiteral("0=Stok Listesi"));
    showPage(QStringLiteral("sstoklistesi"));
    araedit->selectAll();
    araedit->setFocus();
    if (cartError) std::rethrow_exception(cartError);
}

void TForm1::R1Click() { account::raporlariAc(context); }
