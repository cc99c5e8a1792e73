/*
 * Builds and runs the order confirmation dialog. Ac creates the window, writes the overdue warning
 * and the summary, and loads the delivery and cargo kinds over a clone of the connection. If any
 * of that throws, the window is deleted and the error is rethrown. Choosing a cargo kind fetches
 * its companies into the kargo table and refills the combo, and choosing a company shows that
 * company's UYARI text. "Evet" checks the three choices, reads SIRANO from the row it located in
 * kargo, stores td, kt and KN, and then accepts.
 */
#include "cart/TONAYSIP.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Guarded.h"
#include "cart/RadioGroup.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "platform/Text.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "records/Records.h"
#include "platform/WindowFit.h"

namespace cart {

using session::guarded;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

void warn(const QString& text) {
    session::MesajGoster(text, platform::MsgKind::Warning, platform::kOk, platform::MsgButton::OK);
}

// Entries of a kind list: first column the number, second the name.
void fillKinds(RadioGroup& group, const wire::Table* rows) {
    // The group is cleared first, so a missing table, or one with fewer than two columns, leaves
    // it empty instead of holding the previous entries. Each row adds its column 1 as the entry
    // text and its column 0 as the value; a row (3, "X") adds "X" with value 3.
    group.clear();
    if (!rows || rows->columnCount() < 2) return;
    for (std::size_t r = 0; r < rows->rowCount(); ++r)
        group.addEntry(qs(data::cellToString(rows->at(r, 1))),
                       static_cast<int>(data::cellToInteger(rows->at(r, 0))));
}

QFont fixedBold(int pixelSize) {
    // The system fixed-pitch font keeps the padded prefixes of the summary lined up under one
    // another.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// The first row of the company table whose ADI equals the text exactly.
bool locateCompany(data::MemTable& kargo, const QString& text) {
    // An inactive table, or one without an ADI field, gives false instead of a lookup error. A
    // successful locate leaves kargo on the matching row, and both callers read UYARI or SIRANO
    // from that row.
    if (!kargo.active() || !kargo.hasField("ADI")) return false;
    return kargo.locate("ADI", data::Cell{text.toStdString()});
}

}  // namespace

QString siparisOzeti(const QString& adi, const QString& cariAdi, const QString& toplam) {
    // The three lines are joined with CRLF.
    return QStringLiteral("Kullanıcı: ") + adi + QStringLiteral("\r\n") + QStringLiteral("Cari     : ") + cariAdi +
           QStringLiteral("\r\n") + QStringLiteral("Tutar    : ") + toplam;
}

TONAYSIP::TONAYSIP(QWidget* owner, remote::Connection& c)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), bagc(c) {
    build();
}

void TONAYSIP::build() {
    setObjectName(QStringLiteral("ONAYSIP"));
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    setModal(true);
    // The layout below divides this fixed frame: the top strip takes 171 pixels of the 526, and
    // the summary gets the stretch of what is left.
    setFixedSize(894, 526);
    platform::keepOnScreen(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(171);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 4, 4, 4);
    topRow->setSpacing(4);

    teslimbox = new RadioGroup(QStringLiteral("Teslim Durumu"), top);
    teslimbox->setObjectName(QStringLiteral("teslimbox"));
    // As wide as its longest entry needs: the entries' names are shown whole.
    teslimbox->setMinimumWidth(135);
    // The two radio groups have fixed horizontal policies and the kargo group a fixed width, so
    // the message group, added with stretch 1, absorbs any extra width.
    teslimbox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    topRow->addWidget(teslimbox);

    boxkargo = new RadioGroup(QStringLiteral("Kargo Türleri"), top);
    boxkargo->setObjectName(QStringLiteral("boxkargo"));
    boxkargo->setMinimumWidth(208);
    boxkargo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    topRow->addWidget(boxkargo);
    connect(boxkargo, &RadioGroup::clicked, this, [this] { guarded([this] { boxkargoClick(); }); });

    kargoGroup = new QGroupBox(QStringLiteral("Kargo"), top);
    kargoGroup->setFixedWidth(224);
    auto* kargoLayout = new QVBoxLayout(kargoGroup);
    kargocombo = new QComboBox(kargoGroup);
    kargocombo->setObjectName(QStringLiteral("kargocombo"));
    kargocombo->setEditable(false);
    kargocombo->setAccessibleName(QStringLiteral("Kargo"));
    kargoLayout->addWidget(kargocombo);
    uyarikargo = new QLabel(kargoGroup);
    uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    platform::makeValueLabel(uyarikargo, QStringLiteral("Kargo uyarısı"));
    uyarikargo->setFixedSize(210, 59);
    uyarikargo->setWordWrap(true);
    uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kargoLayout->addWidget(uyarikargo);
    kargoLayout->addStretch(1);
    topRow->addWidget(kargoGroup);
    // activated fires only on a user's choice, not on setCurrentIndex, which is why boxkargoClick
    // calls kargocomboChange itself after it selects a company.
    connect(kargocombo, &QComboBox::activated, this, [this](int) { guarded([this] { kargocomboChange(); }); });

    auto* mesajGroup = new QGroupBox(QStringLiteral("Mesaj"), top);
    auto* mesajLayout = new QVBoxLayout(mesajGroup);
    aciklamagir = new QPlainTextEdit(mesajGroup);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    aciklamagir->setAccessibleName(QStringLiteral("Mesaj"));
    QFont bold = aciklamagir->font();
    bold.setBold(true);
    aciklamagir->setFont(bold);
    QPalette pal = aciklamagir->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 225));
    aciklamagir->setPalette(pal);
    mesajLayout->addWidget(aciklamagir);
    topRow->addWidget(mesajGroup, 1);
    root->addWidget(top);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(fixedBold(18));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse selection lets the user copy the summary text.
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    platform::makeValueLabel(Label2, QStringLiteral("Sipariş özeti"));
    auto* summaryBox = new QVBoxLayout;
    summaryBox->setContentsMargins(30, 10, 30, 30);
    summaryBox->addWidget(Label2, 1);
    root->addLayout(summaryBox, 1);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    platform::makeValueLabel(Label3, QStringLiteral("Vade uyarısı"));
    Label3->setFont(fixedBold(14));
    Label3->setWordWrap(true);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);
    Label3->setContentsMargins(30, 0, 30, 4);
    root->addWidget(Label3);

    Label1 = new QLabel(QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont l1 = Label1->font();
    l1.setBold(true);
    l1.setPixelSize(16);
    Label1->setFont(l1);
    root->addWidget(Label1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 6, 10, 10);
    auto makeButton = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        b->setFixedSize(128, 75);
        // With autoDefault off, neither button becomes the dialog's default, so Enter does not
        // confirm the order.
        b->setAutoDefault(false);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return b;
    };
    Button1 = makeButton(QStringLiteral("Evet"), "Button1");
    Button2 = makeButton(QStringLiteral("Hayır"), "Button2");
    bottom->addWidget(Button1);
    bottom->addStretch(1);
    bottom->addWidget(Button2);
    root->addLayout(bottom);
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    // "Hayır" rejects at once, and td, kt and KN stay 0.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TONAYSIP* TONAYSIP::Ac(QWidget* AOwner, remote::Connection& _c, const QString& mesaj, TSonucBilgisi& _sbilgi,
                       const QString& _toplam) {
    // The window is created before the try, so a throw from the label setters or from loadKinds
    // deletes it before rethrowing; a caller only ever receives a fully filled window.
    auto* w = new TONAYSIP(AOwner, _c);
    try {
        w->Label3->setText(mesaj);
        w->Label2->setText(siparisOzeti(qs(_sbilgi.ADI()), qs(_sbilgi.CariAdi()), _toplam));
        w->loadKinds();
    } catch (...) {
        delete w;
        throw;
    }
    return w;
}

void TONAYSIP::loadKinds() {
    // The kinds load over a clone of bagc, while later company lookups in boxkargoClick use bagc
    // itself.
    auto copy = bagc.clone();
    session::withServer(*copy, 1, [&](remote::TServerMethods1Client& proxy) {
        fillKinds(*teslimbox, proxy.TeslimVer());
        // With two or more delivery kinds the second one is preselected, and with one kind that
        // one is; for three kinds, index 1 is chosen. Cargo kinds get no preselection, so
        // Button1Click's check still applies to them.
        if (teslimbox->count() > 0) teslimbox->setItemIndex(teslimbox->count() > 1 ? 1 : 0);
        fillKinds(*boxkargo, proxy.last().KargoVer());
    });
}

void TONAYSIP::boxkargoClick() {
    // The old warning is cleared first, so a warning from a previous kind's company never stays
    // beside a new kind.
    uyarikargo->clear();
    const int kind = boxkargo->itemIndex();
    if (kind < 0) return;
    const bool loaded = session::withServer(bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        remote::loadTable(kargo, proxy.last().KargolarVer(boxkargo->value(kind)));
    });
    // When the call fails, the combo keeps its previous list.
    if (!loaded) return;
    kargocombo->clear();
    // The single-space entry stands for no company. Because it is added first it stays current, so
    // several companies leave nothing chosen.
    kargocombo->addItem(QStringLiteral(" "));
    if (kargo.hasField("ADI"))
        for (kargo.first(); !kargo.eof(); kargo.next()) kargocombo->addItem(qs(kargo.asString("ADI")));
    // A count of exactly 2 means one real company, which is selected and has its warning shown at
    // once.
    if (kargocombo->count() == 2) {
        kargocombo->setCurrentIndex(1);
        kargocomboChange();
    }
}

void TONAYSIP::kargocomboChange() {
    try {
        // The blank entry, a name not in kargo, a table without UYARI and a thrown lookup error
        // all fall through to clearing the label.
        if (locateCompany(kargo, kargocombo->currentText()) && kargo.hasField("UYARI")) {
            uyarikargo->setText(qs(kargo.asString("UYARI")));
            return;
        }
    } catch (...) {
        // A failed lookup only leaves the warning empty.
    }
    uyarikargo->clear();
}

void TONAYSIP::Button1Click() {
    // The checks run in the order delivery kind, cargo kind, company; the first one that fails
    // warns and returns with the dialog still open.
    if (teslimbox->itemIndex() < 0) {
        warn(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"));
        return;
    }
    if (boxkargo->itemIndex() < 0) {
        warn(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
        return;
    }
    const QString company = kargocombo->currentText();
    // The company must be a real entry that locateCompany still finds in kargo, and finding it
    // leaves kargo on that row, so the SIRANO read below belongs to the chosen company.
    if (kargocombo->currentIndex() < 0 || company == QStringLiteral(" ") || !locateCompany(kargo, company)) {
        warn(QStringLiteral("Lütfen Kargo  Seçiniz !"));
        if (QLineEdit* edit = kargocombo->lineEdit()) edit->selectAll();
        kargocombo->setFocus();
        return;
    }
    // The three results are set only here, immediately before accept, so a rejected window leaves
    // them at 0.
    KN = static_cast<int>(kargo.asInteger("SIRANO"));
    td = teslimbox->value(teslimbox->itemIndex());
    kt = boxkargo->value(boxkargo->itemIndex());
    accept();
}

}  // namespace cart
