#pragma once
// The statement page installed into a bare page with its own context, talking to the fake
// account server over loopback. Detail windows opened from it are caught by the modal runner
// and recorded; the documents folder is a temporary one.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>

#include "FakeAccountServer.h"
#include "FakeServices.h"
#include "WaitFor.h"
#include "ServerLogin.h"
#include "account/CariEkstrePage.h"
#include "account/InstallCariEkstre.h"
#include "account/Tayrinti_fatura.h"
#include "account/Tayrinti_tahsilat.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "session/MainContext.h"
#include "session/ModalRunner.h"
#include "wire/TestServer.h"

namespace statement_test {

template <class Cond>
bool waitFor(Cond cond, int ms = 10000) {
    return testing_support::waitFor(cond, ms);
}

inline const QString kConnectionFailed = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// The documents folder of the test: XDG_CONFIG_HOME/user-dirs.dirs names a temporary folder.
class DocumentsFolder {
public:
    DocumentsFolder() {
        previous_ = qgetenv("XDG_CONFIG_HOME");
        path = config_.path() + QStringLiteral("/Belgeler");
        QDir().mkpath(path);
        QFile dirs(config_.path() + QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly)) dirs.write("XDG_DOCUMENTS_DIR=\"" + path.toUtf8() + "\"\n");
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }
    ~DocumentsFolder() {
        if (previous_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", previous_);
    }
    QString path;

private:
    QTemporaryDir config_;
    QByteArray previous_;
};

// What a detail window showed when it was opened.
struct Opened {
    std::string kind;  // "fatura" or "tahsilat"
    std::size_t rows = 0;
    bool pdfButton = false;
};

class StatementFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::pointAt(bagc, tcp.port());
        sbilgi.SetCARINO(7);
        sbilgi.SetSirano(3);
        sbilgi.SetMusteriTipi(3);
        new QVBoxLayout(&page);
        page.resize(1200, 700);
        gifekstre.setVisible(false);
        ctx.window = &page;
        ctx.sbilgi = &sbilgi;
        ctx.bagc = &bagc;
        ctx.table = [this](const QString& n) { return n == "EKSTRE" ? &ekstre : nullptr; };
        ctx.page = [this](const QString& n) { return n == "sccariekstre" ? &page : nullptr; };
        ctx.busyIndicator = [this](const QString& n) -> QWidget* { return n == "gifekstre" ? &gifekstre : nullptr; };
        statement = account::installCariEkstre(ctx);
        ASSERT_NE(statement, nullptr);
        session::setModalRunner([this](QDialog& d) -> int {
            if (auto* f = dynamic_cast<account::Tayrinti_fatura*>(&d)) opened.push_back({"fatura", f->fatura.rowCount()});
            if (auto* t = dynamic_cast<account::Tayrinti_tahsilat*>(&d))
                opened.push_back({"tahsilat", t->TAH.rowCount(), !t->belgeyaz->isHidden()});
            if (drive) drive(d);
            return QDialog::Rejected;
        });
    }

    void TearDown() override {
        waitFor([&] { return !statement->loading(); });
        session::setModalRunner(nullptr);
    }

    // Shows the page (again) and waits for its load.
    void showPage() {
        page.hide();
        page.show();
        ASSERT_TRUE(waitFor([&] { return !statement->loading(); }));
    }

    FakeAccountServer server;
    wire::TestServer tcp{server};
    testing_support::ScopedFakeServices fake;
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    data::MemTable ekstre{"EKSTRE"};
    QLabel gifekstre;
    QWidget page;
    session::MainContext ctx;
    account::CariEkstrePage* statement = nullptr;
    std::vector<Opened> opened;
    std::function<void(QDialog&)> drive;  // what the user does in an opened detail window
};

}  // namespace statement_test
