/*
 * Runs the login dialog against the shared connection and the session record, and ends the process
 * when the dialog is not accepted or the login leaves an empty Disip. Once the user is in, it
 * takes the picture address, fits the window to the customer type and then starts the start
 * content. That content runs its loaders on a background task and calls its finishers once they
 * are done.
 */
#include <QDialog>
#include <QPointer>

#include "app/TForm1.h"
#include "notices/Tformistekyeni.h"
#include "platform/Services.h"
#include "session/Async.h"
#include "session/ServerEndpoints.h"
#include "session/Tgirisform.h"

namespace {

// Opens the request window modally, titled with the caption and opened at the address. It is
// handed to the login dialog as its way to show requests.
void showRequestForm(const QString& caption, const QString& address) {
    notices::Tformistekyeni form;
    form.setWindowTitle(caption);
    form.acAdres(address);
    form.exec();
}

}  // namespace

void TForm1::GirisYap() {
    {
        // The inner block ends the login dialog's life before the window goes on to set itself up.
        session::Tgirisform giris;
        giris.bagim = &bagc;
        giris.Bilgim = &sbilgi;
        giris.openRequestForm = showRequestForm;
        // The picker is passed on only when the context offers one, and the login dialog is given
        // to it as its owner.
        if (context.pickCustomer)
            giris.pickCustomer = [this](session::Tgirisform& owner) { return context.pickCustomer(&owner); };
        if (giris.exec() != QDialog::Accepted) {
            platform::services().exitProcess(0);
            return;
        }
    }
    // An accepted login that still leaves Disip blank also ends the process.
    if (QString::fromStdString(sbilgi.Disip()).trimmed().isEmpty()) {
        platform::services().exitProcess(0);
        return;
    }
    // The login has settled on the public or the LAN addresses.
    context.ResimAdresi = session::ResimAdresi();
    adaptToCustomerType(sbilgi.MusteriTipi());
    startStartContent();
}

void TForm1::adaptToCustomerType(int musteriTipi) {
    switch (musteriTipi) {
    case 1:
    case 2:  // sales staff
        musteritus->setVisible(true);
        R1->setVisible(true);
        break;
    case 3:
        R1->setVisible(false);
        break;
    case 4:  // a customer without campaigns
        removePageTab(QStringLiteral("skampanyali"));
        R1->setVisible(false);
        break;
    default:
        break;
    }
    for (const auto& adapt : context.customerTypeAdapters) adapt(musteriTipi);
}

void TForm1::startStartContent() {
    // The guarded pointer lets the background work and the continuation do nothing if the window
    // has already been destroyed.
    QPointer<TForm1> self(this);
    // Copies of the lists are captured, so later changes to the context do not touch a task that
    // is already running.
    const auto loaders = context.startLoaders;
    const auto finishers = context.startFinishers;
    Async([self, loaders] {
        session::runOnUiThread([self] {
            if (self) self->AnaBilgiAl();
        });
        for (const auto& load : loaders) load();
    }).Await([self, finishers] {
        if (!self) return;
        for (const auto& finish : finishers) finish();
        emit self->startContentFinished();
    });
}
