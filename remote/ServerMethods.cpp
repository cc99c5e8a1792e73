/*
 * Implements TServerMethods1Client, a proxy that calls the server's remote methods over an open
 * Connection. Each member looks up a cached Command for its own name through prepare(), builds its
 * arguments as positional wire::Values, runs them through execute(), and reads results at
 * positions after the inputs. Returned tables, streams and objects point into that Command's
 * stored answer, so they stay valid only until the same member is called again or the proxy is
 * destroyed. A one-shot last_ flag chooses client.lastCall for the next call only.
 */
#include "remote/ServerMethods.h"

#include <utility>

#include "data/MemTable.h"

namespace remote {

// For example, commandText("SepetVer2") gives "TServerMethods1.SepetVer2".
std::string commandText(std::string_view method) {
    return "TServerMethods1." + std::string(method);
}

// One Command exists per remote method once it has been used; it owns the answer that the returned
// pointers refer to.
struct TServerMethods1Client::Command {
    std::string text;                // "TServerMethods1.<Method>"
    std::vector<wire::Value> values; // the last answer, by position
    std::shared_ptr<void> object;    // the last object result
};

// The proxy holds a reference, so the Connection must outlive it. The open check is repeated on
// every call through connection_.client().
TServerMethods1Client::TServerMethods1Client(Connection& connection) : connection_(connection) {
    if (!connection.isOpen()) throw wire::Error("The connection is not open");
}

TServerMethods1Client::~TServerMethods1Client() = default;

// Commands are created on first use, so this counts the distinct methods called so far.
std::size_t TServerMethods1Client::preparedCommandCount() const {
    std::size_t n = 0;
    for (const auto& c : commands_)
        n += c ? 1 : 0;
    return n;
}

// Every member passes its own name (__func__), so a member's command text and its slot both
// come from kMethodNames and cannot drift apart.
TServerMethods1Client::Command& TServerMethods1Client::prepare(std::string_view method) {
    // Any index that methodSlot gives outside commands_ is treated as an unknown method and
    // refused before anything is sent.
    const std::size_t index = methodSlot(method);
    if (index >= commands_.size()) throw wire::Error("not a remote method of the proxy: " + std::string(method));
    auto& slot = commands_[index];
    // Only the first call of a method creates its Command; later calls reuse it, which is why each
    // call invalidates that method's earlier results.
    if (!slot) {
        slot = std::make_unique<Command>();
        slot->text = commandText(kMethodNames[index]);
    }
    return *slot;
}

// The answer is cleared before the call. If the call throws, the Command holds no values, and
// pointers from its previous result are no longer valid.
void TServerMethods1Client::execute(Command& c, std::vector<wire::Value> params) {
    // The previous call's results go before the next call's arrive.
    c.object.reset();
    c.values.clear();
    // last_ is reset before any step that can throw, so a failing call still uses up the flag.
    const bool last = std::exchange(last_, false);  // whatever happens, for this call only
    wire::Client& client = connection_.client();
    wire::Call call{c.text, std::move(params)};
    wire::Answer answer = last ? client.lastCall(call) : client.call(call);
    // On a server error the values stay empty, and RemoteError carries the server's error text.
    if (!answer.ok) throw RemoteError(answer.error);
    // Only a successful answer replaces the stored values, and they are read by position
    // afterwards.
    c.values = std::move(answer.values);
}

// Out of range gives, for example, "the answer to TServerMethods1.SepetVer2 has no value at
// position 1".
const wire::Value& TServerMethods1Client::resultAt(const Command& c, std::size_t pos) {
    if (pos >= c.values.size())
        throw wire::Error("the answer to " + c.text + " has no value at position " + std::to_string(pos));
    return c.values[pos];
}

// Used for the size that the server returns ahead of a stream; a wrong kind of value throws inside
// asInt64.
std::int64_t TServerMethods1Client::outInt64(const Command& c, std::size_t pos) {
    return resultAt(c, pos).asInt64();
}

// The pointer refers into c.values and stays valid until the next execute of the same method.
const wire::Table* TServerMethods1Client::resultTable(const Command& c, std::size_t pos) {
    return &resultAt(c, pos).asTable();
}

// A null value gives nullptr rather than an empty string, so callers can tell "no stream" from
// "empty stream".
const std::string* TServerMethods1Client::resultStream(const Command& c, std::size_t pos) {
    const wire::Value& v = resultAt(c, pos);
    if (v.isNull()) return nullptr;
    return &v.asStream();
}

// The table follows the inputs. For example, StokHareketVer sends two arguments, and its table is
// read at position 2.
const wire::Table* TServerMethods1Client::tableCall(std::string_view method, std::vector<wire::Value> params) {
    Command& c = prepare(method);
    const std::size_t resultPos = params.size();
    execute(c, std::move(params));
    return resultTable(c, resultPos);
}

// Shared by BakiyeDuzenle and BakiyeDegistir, which differ only in the method name. Seven inputs
// put the result at position 7.
std::int32_t TServerMethods1Client::balanceCall(std::string_view method, std::unique_ptr<TSonucBilgisi> k,
                                                std::int32_t stokno, std::int32_t sepetsirano,
                                                std::int32_t siparissirano, double adet, double bakiye,
                                                const QString& barkod) {
    Command& c = prepare(method);
    execute(c, {objectArg(std::move(k)), wire::Value::int32(stokno), wire::Value::int32(sepetsirano),
                wire::Value::int32(siparissirano), wire::Value::real(adet), wire::Value::real(bakiye),
                textArg(barkod)});
    return resultAt(c, 7).asInt32();
}

// A null value or a JSON null gives nullptr. Otherwise the object is parsed and stored in
// c.object, which owns what the returned raw pointer refers to until this method's next call. If
// fromJson throws, nothing is stored.
template <class T> T* TServerMethods1Client::resultObject(Command& c, std::size_t pos) {
    const wire::Value& v = resultAt(c, pos);
    if (v.isNull() || v.asObject().is_null()) return nullptr;
    auto obj = std::make_shared<T>(T::fromJson(v.asObject()));
    c.object = obj;
    return obj.get();
}

// Copies the UTF-8 bytes with their explicit length, so an embedded zero character is kept.
wire::Value TServerMethods1Client::textArg(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    return wire::Value::text(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// A null pointer is sent as a JSON null object; otherwise the record is serialized with id 1. The
// proxy takes ownership, and the record is destroyed when this returns.
wire::Value TServerMethods1Client::objectArg(std::unique_ptr<TSonucBilgisi> o) {
    if (!o) return wire::Value::object(nlohmann::ordered_json());
    return wire::Value::object(o->toJson(1));
}

// One input, so the record is read at position 1.
TSonucBilgisi* TServerMethods1Client::BuyukGetir(const QString& idsi) {
    Command& c = prepare(__func__);
    execute(c, {textArg(idsi)});
    return resultObject<TSonucBilgisi>(c, 1);
}

const wire::Table* TServerMethods1Client::StokAraGetirTarvo(const QString& kod,
                                                            std::unique_ptr<TSonucBilgisi> bilgi) {
    // The arguments are sent in order: the search text first, then the record.
    return tableCall(__func__, {textArg(kod), objectArg(std::move(bilgi))});
}

// wire::Value() fills the place of the size parameter at position 1. The answer carries the size
// there and the picture bytes at position 2; readStream checks the two against each other.
const std::string* TServerMethods1Client::ResimVer5(std::int32_t stokno, std::int64_t& boy) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(stokno), wire::Value()});
    boy = outInt64(c, 1);
    return resultStream(c, 2);
}

const wire::Table* TServerMethods1Client::StokHareketVer(std::int32_t carino, std::int32_t stokno) {
    return tableCall(__func__, {wire::Value::int32(carino), wire::Value::int32(stokno)});
}

const wire::Table* TServerMethods1Client::YenilerVer2(std::int32_t carino) {
    return tableCall(__func__, {wire::Value::int32(carino)});
}

const wire::Table* TServerMethods1Client::KampanyaliVer2(std::int32_t cario, std::int32_t satici) {
    return tableCall(__func__, {wire::Value::int32(cario), wire::Value::int32(satici)});
}

// Fourteen inputs put the result number at position 14.
std::int32_t TServerMethods1Client::SepetEkle2(std::unique_ptr<TSonucBilgisi> bilgim, std::int32_t carino,
                                               std::int32_t stokno, const QString& barkod,
                                               const QString& stokadi, double miktar, double kdv,
                                               double fiyat, double ind1, std::int32_t verenid,
                                               std::int32_t k, double ind2, double ind3, double ind4) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(bilgim)), wire::Value::int32(carino), wire::Value::int32(stokno),
                textArg(barkod), textArg(stokadi), wire::Value::real(miktar), wire::Value::real(kdv),
                wire::Value::real(fiyat), wire::Value::real(ind1), wire::Value::int32(verenid),
                wire::Value::int32(k), wire::Value::real(ind2), wire::Value::real(ind3),
                wire::Value::real(ind4)});
    return resultAt(c, 14).asInt32();
}

const wire::Table* TServerMethods1Client::SepetVer2(std::int32_t carino) {
    return tableCall(__func__, {wire::Value::int32(carino)});
}

// No result is read; the call only throws on failure.
void TServerMethods1Client::SepetSecimGuncelle(std::int32_t sirano, std::int32_t secim) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(sirano), wire::Value::int32(secim)});
}

// Laid out like SepetEkle2: fourteen inputs, result at position 14.
std::int32_t TServerMethods1Client::SepetGuncelle2(std::unique_ptr<TSonucBilgisi> bilgim, std::int32_t carino,
                                                   std::int32_t stokno, const QString& barkod,
                                                   const QString& stokadi, double miktar, double kdv,
                                                   double fiyat, double ind1, std::int32_t verenid,
                                                   std::int32_t _sepetsirano, double ind2, double ind3,
                                                   double ind4) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(bilgim)), wire::Value::int32(carino), wire::Value::int32(stokno),
                textArg(barkod), textArg(stokadi), wire::Value::real(miktar), wire::Value::real(kdv),
                wire::Value::real(fiyat), wire::Value::real(ind1), wire::Value::int32(verenid),
                wire::Value::int32(_sepetsirano), wire::Value::real(ind2), wire::Value::real(ind3),
                wire::Value::real(ind4)});
    return resultAt(c, 14).asInt32();
}

// Three inputs, result at position 3.
std::int32_t TServerMethods1Client::SepetSatirSil(std::unique_ptr<TSonucBilgisi> bilgi, std::int32_t satirno,
                                                  const QString& aciklamam) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(bilgi)), wire::Value::int32(satirno), textArg(aciklamam)});
    return resultAt(c, 3).asInt32();
}

// One input, result at position 1.
std::int32_t TServerMethods1Client::SepetHepsiniSil(std::unique_ptr<TSonucBilgisi> bilgi) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(bilgi))});
    return resultAt(c, 1).asInt32();
}

const wire::Table* TServerMethods1Client::TeslimVer() {
    return tableCall(__func__, {});
}

const wire::Table* TServerMethods1Client::KargoVer() {
    return tableCall(__func__, {});
}

const wire::Table* TServerMethods1Client::KargolarVer(std::int32_t gn) {
    return tableCall(__func__, {wire::Value::int32(gn)});
}

// Seven inputs, with the success flag read at position 7.
bool TServerMethods1Client::SiparisKaydet(std::unique_ptr<TSonucBilgisi> BB, std::int32_t _carino,
                                          std::int32_t _teslim, std::int32_t _kargo, const QString& _aciklama,
                                          std::int32_t _verenid, std::int32_t _kargoyeni) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(BB)), wire::Value::int32(_carino), wire::Value::int32(_teslim),
                wire::Value::int32(_kargo), textArg(_aciklama), wire::Value::int32(_verenid),
                wire::Value::int32(_kargoyeni)});
    return resultAt(c, 7).asBool();
}

const wire::Table* TServerMethods1Client::OncekiSiparisler(std::int32_t carino) {
    return tableCall(__func__, {wire::Value::int32(carino)});
}

const wire::Table* TServerMethods1Client::SiparisAyrintisi2(std::int32_t carino, std::int32_t idnosu) {
    return tableCall(__func__, {wire::Value::int32(carino), wire::Value::int32(idnosu)});
}

// Two inputs, so the record is read at position 2.
TSiparisDipAyrinti* TServerMethods1Client::SiparisAytintisiDip(std::int32_t carino, std::int32_t siranosu) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(carino), wire::Value::int32(siranosu)});
    return resultObject<TSiparisDipAyrinti>(c, 2);
}

const wire::Table* TServerMethods1Client::BakiyelerVer2(std::int32_t carino) {
    return tableCall(__func__, {wire::Value::int32(carino)});
}

std::int32_t TServerMethods1Client::BakiyeDuzenle(std::unique_ptr<TSonucBilgisi> k, std::int32_t stokno,
                                                  std::int32_t sepetsirano, std::int32_t siparissirano,
                                                  double Adet, double Bakiye, const QString& barkod) {
    return balanceCall(__func__, std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
}

std::int32_t TServerMethods1Client::BakiyeDegistir(std::unique_ptr<TSonucBilgisi> k, std::int32_t stokno,
                                                   std::int32_t sepetsirano, std::int32_t siparissirano,
                                                   double Adet, double Bakiye, const QString& barkod) {
    return balanceCall(__func__, std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
}

// Like balanceCall with price and discount added: nine inputs, result at position 9.
std::int32_t TServerMethods1Client::BakiyeFiyatDegistir(std::unique_ptr<TSonucBilgisi> k, std::int32_t stokno,
                                                        std::int32_t sepetsirano, std::int32_t siparissirano,
                                                        double Adet, double Bakiye, const QString& barkod,
                                                        double fiyat, double ind) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(k)), wire::Value::int32(stokno), wire::Value::int32(sepetsirano),
                wire::Value::int32(siparissirano), wire::Value::real(Adet), wire::Value::real(Bakiye),
                textArg(barkod), wire::Value::real(fiyat), wire::Value::real(ind)});
    return resultAt(c, 9).asInt32();
}

const wire::Table* TServerMethods1Client::TumSiparislerVer(std::int32_t carino, std::int32_t stokno) {
    return tableCall(__func__, {wire::Value::int32(carino), wire::Value::int32(stokno)});
}

const wire::Table* TServerMethods1Client::CariEkstreVer(std::int32_t carino) {
    return tableCall(__func__, {wire::Value::int32(carino)});
}

const wire::Table* TServerMethods1Client::FaturaGetir(std::int32_t carino, std::int32_t idnosu) {
    return tableCall(__func__, {wire::Value::int32(carino), wire::Value::int32(idnosu)});
}

const wire::Table* TServerMethods1Client::FaturaAltGetir(std::int32_t idnosu) {
    return tableCall(__func__, {wire::Value::int32(idnosu)});
}

const wire::Table* TServerMethods1Client::Tahsilat(std::int32_t idnosu) {
    return tableCall(__func__, {wire::Value::int32(idnosu)});
}

// One input, result at position 1.
std::int32_t TServerMethods1Client::SanalposSiranoVer(std::int32_t idnosu) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(idnosu)});
    return resultAt(c, 1).asInt32();
}

// Same layout as ResimVer5: size placeholder at 1, size read back from 1, stream at 2.
const std::string* TServerMethods1Client::SAnalPosPdfVer(std::int32_t sirano, std::int64_t& boy) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(sirano), wire::Value()});
    boy = outInt64(c, 1);
    return resultStream(c, 2);
}

const wire::Table* TServerMethods1Client::CariAra(std::unique_ptr<TSonucBilgisi> bil, const QString& aranan) {
    return tableCall(__func__, {objectArg(std::move(bil)), textArg(aranan)});
}

// One input, count at position 1.
std::int32_t TServerMethods1Client::SepetSayisi(std::unique_ptr<TSonucBilgisi> bil) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(bil))});
    return resultAt(c, 1).asInt32();
}

// One input, record at position 1.
TTusSonuclari* TServerMethods1Client::TusSonuclariVer(std::unique_ptr<TSonucBilgisi> bil) {
    Command& c = prepare(__func__);
    execute(c, {objectArg(std::move(bil))});
    return resultObject<TTusSonuclari>(c, 1);
}

const wire::Table* TServerMethods1Client::CariSepetVer(std::unique_ptr<TSonucBilgisi> bil, std::int32_t n) {
    return tableCall(__func__, {objectArg(std::move(bil)), wire::Value::int32(n)});
}

// Seven inputs and the size placeholder at position 7; the size comes back at 7 and the report
// bytes at 8.
const std::string* TServerMethods1Client::RaporGetir(std::int32_t raporno, std::int32_t bolum,
                                                     std::int32_t idno, std::int32_t carino,
                                                     const QString& saticiadi, double tarih1, double tarih2,
                                                     std::int64_t& size) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(raporno), wire::Value::int32(bolum), wire::Value::int32(idno),
                wire::Value::int32(carino), textArg(saticiadi), wire::Value::real(tarih1),
                wire::Value::real(tarih2), wire::Value()});
    size = outInt64(c, 7);
    return resultStream(c, 8);
}

// The text at position 1 is decoded from UTF-8 into a new QString, so it does not depend on the
// stored answer.
QString TServerMethods1Client::CariDurumVer(std::int32_t carino) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(carino)});
    return QString::fromUtf8(resultAt(c, 1).asText());
}

QString TServerMethods1Client::CariVadeGunGecmismiBul(std::int32_t carino) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(carino)});
    return QString::fromUtf8(resultAt(c, 1).asText());
}

const wire::Table* TServerMethods1Client::RaporAlinanSiparisler(std::unique_ptr<TSonucBilgisi> bilgi,
                                                                double tarih1, double tarih2) {
    return tableCall(__func__, {objectArg(std::move(bilgi)), wire::Value::real(tarih1), wire::Value::real(tarih2)});
}

const wire::Table* TServerMethods1Client::RaporEnCokSatilanStoklar(std::unique_ptr<TSonucBilgisi> bilgi,
                                                                   double tarih1, double tarih2) {
    return tableCall(__func__, {objectArg(std::move(bilgi)), wire::Value::real(tarih1), wire::Value::real(tarih2)});
}

const wire::Table* TServerMethods1Client::BalonGetir(std::unique_ptr<TSonucBilgisi> bil) {
    return tableCall(__func__, {objectArg(std::move(bil))});
}

// No inputs, so the list record is read at position 0, with its nested entries parsed by
// TAcilisEkranlariki::fromJson.
TAcilisEkranlariki* TServerMethods1Client::AcilisEkranlarVer2() {
    Command& c = prepare(__func__);
    execute(c, {});
    return resultObject<TAcilisEkranlariki>(c, 0);
}

// No inputs, so the text is read at position 0.
QString TServerMethods1Client::KayanYaziGetir() {
    Command& c = prepare(__func__);
    execute(c, {});
    return QString::fromUtf8(resultAt(c, 0).asText());
}

// The only argument is the size placeholder at 0; the answer carries the size at 0 and the picture
// at 1. The two variants that follow differ only in the method name.
const std::string* TServerMethods1Client::BannerResimVer(std::int64_t& size) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value()});
    size = outInt64(c, 0);
    return resultStream(c, 1);
}

const std::string* TServerMethods1Client::BannerResimVer2(std::int64_t& size) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value()});
    size = outInt64(c, 0);
    return resultStream(c, 1);
}

const std::string* TServerMethods1Client::BannerResimVer3(std::int64_t& size) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value()});
    size = outInt64(c, 0);
    return resultStream(c, 1);
}

// No inputs, so the count is read at position 0.
std::int32_t TServerMethods1Client::AcilisReklamAdet() {
    Command& c = prepare(__func__);
    execute(c, {});
    return resultAt(c, 0).asInt32();
}

// One input, entry record at position 1.
TAcilisEkran* TServerMethods1Client::AcilisREklamVer(std::int32_t sira) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(sira)});
    return resultObject<TAcilisEkran>(c, 1);
}

// Two inputs, so the customer record is read at position 2.
TMobilCariBilgisi* TServerMethods1Client::MobilCariBilgisiGetir(std::int32_t sirano, const QString& _idsi) {
    Command& c = prepare(__func__);
    execute(c, {wire::Value::int32(sirano), textArg(_idsi)});
    return resultObject<TMobilCariBilgisi>(c, 2);
}

// Sixteen text inputs, result at position 16.
std::int32_t TServerMethods1Client::MailGonserCari(
    const QString& idsi, const QString& baslik, const QString& firmaadi, const QString& adres1,
    const QString& adres2, const QString& ilce, const QString& sehir, const QString& telefon,
    const QString& fax, const QString& vd, const QString& vn, const QString& yetkili,
    const QString& kullaniciadi, const QString& sifre, const QString& mail, const QString& kargoambar) {
    Command& c = prepare(__func__);
    execute(c, {textArg(idsi), textArg(baslik), textArg(firmaadi), textArg(adres1), textArg(adres2),
                textArg(ilce), textArg(sehir), textArg(telefon), textArg(fax), textArg(vd), textArg(vn),
                textArg(yetkili), textArg(kullaniciadi), textArg(sifre), textArg(mail), textArg(kargoambar)});
    return resultAt(c, 16).asInt32();
}

// Seventeen text inputs, result at position 17.
std::int32_t TServerMethods1Client::MailGonserCariNormal(
    const QString& idsi, const QString& baslik, const QString& firmaadi, const QString& adres1,
    const QString& adres2, const QString& ilce, const QString& sehir, const QString& telefon,
    const QString& fax, const QString& vd, const QString& vn, const QString& yetkili,
    const QString& kullaniciadi, const QString& sifre, const QString& mail, const QString& kargoambar,
    const QString& konu) {
    Command& c = prepare(__func__);
    execute(c, {textArg(idsi), textArg(baslik), textArg(firmaadi), textArg(adres1), textArg(adres2),
                textArg(ilce), textArg(sehir), textArg(telefon), textArg(fax), textArg(vd), textArg(vn),
                textArg(yetkili), textArg(kullaniciadi), textArg(sifre), textArg(mail), textArg(kargoambar),
                textArg(konu)});
    return resultAt(c, 17).asInt32();
}
// Returns nothing when the announced size is 0 or less, when there is no stream, or when the sizes
// differ; for example, announced 1024 with 1000 bytes gives nullopt. Otherwise the bytes are
// copied, so the QByteArray outlives the proxy's answer.
std::optional<QByteArray> readStream(const std::string* stream, std::int64_t announced) {
    if (announced <= 0 || stream == nullptr) return std::nullopt;
    if (static_cast<std::uint64_t>(announced) != stream->size()) return std::nullopt;
    return QByteArray(stream->data(), static_cast<qsizetype>(stream->size()));
}

// A null table throws instead of loading nothing; otherwise MemTable::load reads from the source
// while it is still valid.
void loadTable(data::MemTable& target, const wire::Table* source) {
    if (source == nullptr) throw wire::Error("no table to load");
    target.load(*source);
}

} // namespace remote
