#pragma once
// The page "Duyurular": the company's announcements, one picture per row, reloaded each time
// the page is shown. A double click acts on the announcement's target.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <memory>
#include <vector>

#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "session/PageLoad.h"

class TAcilisEkranlariki;

namespace remote {
class Connection;
}
namespace session {
struct MainContext;
}

namespace notices {

// One announcement as the grid shows it.
struct Duyuru {
    QByteArray resim;  // the decoded picture; empty without one
    QString baslik;
    QString arama;
};

// The announcements of the answer, in order, pictures decoded (HexCoz). Throws on a
// malformed picture text; duyurulariEkle keeps the announcements before it in `out`.
std::vector<Duyuru> duyurular(const TAcilisEkranlariki& ekranlar);
void duyurulariEkle(const TAcilisEkranlariki& ekranlar, std::vector<Duyuru>& out);

class DuyuruPage final : public QObject {
    Q_OBJECT
public:
    DuyuruPage(session::MainContext& ctx, QWidget* page);
    ~DuyuruPage() override;

    // What one load brings back from its worker.
    struct Fetched {
        bool answered = false;       // the server answered (the rows replace the grid's)
        std::vector<Duyuru> rows;    // decoded so far
        std::exception_ptr error;    // a server error or a malformed picture, shown after the load
    };
    // The background step: asks AcilisEkranlarVer2 on the open connection and decodes the
    // announcements into `into`; throws what the call or a picture raises. Any thread.
    static void DuyurulariAl(remote::Connection& connection, Fetched& into);

    void sTabSheetduyuruShow();
    void cxGridduyuruBandedDuyuruDblClick();
    bool loading() const { return load_ && load_->running(); }

    grid::DataGrid* cxGridduyuru = nullptr;
    data::MemTable duyuru{"duyuru"};  // DUYURU (picture), BASLIK, ARAMA

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const std::vector<Duyuru>& rows);

    session::MainContext& ctx_;
    QPointer<QWidget> page_;
    std::unique_ptr<session::PageLoad> load_;
    std::shared_ptr<Fetched> pending_;  // what the running load fetches
};

}  // namespace notices
