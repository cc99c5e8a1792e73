/*
 * Wires the sales staff features into the main context. It sets ctx.pickCustomer to a modal
 * customer picker, opens the reports window, and builds the Sanal Pos page.
 */
#include "account/InstallStaff.h"

#include <QPointer>
#include <QWidget>

#include "account/SanalPosPage.h"
#include "account/Traporform.h"
#include "account/Tseccari.h"
#include "platform/WindowFit.h"
#include "remote/Connection.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/ModalRunner.h"

namespace account {

// The picker lives on the stack for the length of exec, so its callbacks may capture by reference.
bool cariSec(session::MainContext& ctx, QWidget* owner) {
    Tseccari picker(owner);
    picker.bag = ctx.bagc;
    picker.bilgim = ctx.sbilgi;
    // The balance callback checks showBalancesOfCustomer on each call, so the context can fill it
    // after the picker is built.
    picker.bakiyeleriGoster = [&ctx](QWidget* over, int carino) {
        if (ctx.showBalancesOfCustomer) ctx.showBalancesOfCustomer(over, carino);
    };
    // A failed count is reported; the picker still opens, as the search works without it.
    session::guarded([&] {
        picker.SepetSayisiYaz();
        picker.TusSonuclari();
    });
    return picker.exec() == QDialog::Accepted;
}

void raporlariAc(session::MainContext& ctx) {
    Traporform form(ctx.window);
    // The reports form gets a cloned connection, so its queries do not share the main connection's
    // state.
    form.bag = ctx.bagc->clone();
    form.sbilgi = ctx.sbilgi;
    platform::maximizeOnScreen(&form);
    session::execModal(form);
}

SanalPosPage* installStaff(session::MainContext& ctx) {
    // The closure keeps a reference to ctx, which must outlive every call of pickCustomer.
    ctx.pickCustomer = [&ctx](QWidget* owner) { return cariSec(ctx, owner); };
    QWidget* page = ctx.page ? ctx.page(QStringLiteral("ss")) : nullptr;
    return page ? new SanalPosPage(ctx, page) : nullptr;
}

}  // namespace account
