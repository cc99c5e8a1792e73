#include "account/InstallStaff.h"
#include "app/TForm1.h"

void TForm1::musteritusClick() { CariDegistir(); }

void TForm1::CariDegistir() {
    // Whatever way the picker closed, the window follows the session's (possibly new) customer.
    if (context.pickCustomer) context.pickCustomer(this);
    AnaBilgiAl();
    if (context.SepetAl) context.SepetAl(false);
    if (context.clearStockList) context.clearStockList();
    else if (stok.active()) stok.emptyDataSet();
    setPageCaption(QStringLiteral("sstoklistesi"), QStringLiteral("0=Stok Listesi"));
    showPage(QStringLiteral("sstoklistesi"));
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::R1Click() { account::raporlariAc(context); }
