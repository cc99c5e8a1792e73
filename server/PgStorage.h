#pragma once
// The PostgreSQL implementation of Storage, for several servers on one database: a pool of
// connections with prepared statements, every change one SERIALIZABLE transaction that is run
// again when PostgreSQL reports a conflict with another server's, keys from identity columns.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "server/Pq.h"
#include "server/Storage.h"

namespace server {

class PgStorage final : public Storage {
public:
    // Connects (at most `poolSize` connections) and brings the schema up to date.
    explicit PgStorage(std::string conninfo, int poolSize = 16);
    ~PgStorage() override;

    // Applies the migrations not yet applied, under an advisory lock so that servers starting
    // together apply each one once.
    static void migrate(pg::Connection& c);
    pg::Pool& pool() { return pool_; }
    // Rows of the first key-order window of a several-word search (tests make it small to reach
    // the later windows and the index with little data).
    void setSearchWindow(int rows) { searchWindow_ = std::max(1, rows); }

    std::optional<User> userByComputer(const std::string& computerId) override;
    std::optional<User> user(int id) override;
    std::optional<User> userByName(const std::string& name) override;
    UserAtComputer userAtComputer(const std::string& name, const std::string& computerId) override;
    void bindComputer(const std::string& computerId, int userId) override;
    std::string computerOfUser(int userId) override;
    std::vector<User> users() override;
    void setUserPassword(int userId, const std::string& stored) override;

    std::optional<SalesRep> salesRep(int id) override;
    std::optional<Customer> customer(int carino) override;
    std::vector<CustomerSummary> searchCustomers(const std::string& foldedText, int repId) override;
    std::vector<CustomerSummary> customersByState(int state, int repId) override;
    int customersWithCart(int repId) override;
    std::array<int, 6> orderStateCounts(int repId) override;
    std::pair<double, double> debitCredit(int carino) override;
    std::pair<double, double> overdue(int carino, double today) override;

    std::vector<Stock> searchStockRows(const std::vector<std::string>& foldedWords, int limit) override;
    std::optional<Stock> stock(int stokno) override;
    std::vector<Stock> newStocks(int limit) override;
    std::vector<Stock> campaignStocks(int limit) override;
    int newStockCount() override;
    int campaignStockCount() override;
    std::optional<Picture> picture(int stokno) override;
    bool campaignsAllowed(int carino) override;

    std::vector<CartLine> cart(int carino) override;
    std::optional<CartLine> cartLine(int sirano) override;
    int addCartLine(const CartLine& line) override;
    bool updateCartLine(const CartLine& line) override;
    bool setCartSelection(int sirano, int selected) override;
    bool deleteCartLine(int sirano, int carino) override;
    int clearCart(int carino) override;
    std::optional<int> saveOrder(const Order& header) override;

    std::vector<Order> orders(int carino) override;
    std::optional<Order> order(int idno) override;
    std::vector<OrderLine> orderLines(int idno) override;
    std::vector<OrderLine> balances(int carino) override;
    std::vector<OrderLine> orderLinesOf(int carino, int stokno) override;
    std::optional<OrderLine> orderLine(int id) override;
    bool closeBalance(int lineId) override;
    bool setBalance(int lineId, double outstanding) override;
    bool setLinePrice(int lineId, double price, double discount1) override;
    std::vector<Order> ordersBetween(double from, double to, int repId) override;
    std::vector<OrderLine> orderLinesBetween(double from, double to, int repId) override;
    std::vector<Kind> deliveryKinds() override;
    std::vector<Kind> cargoKinds() override;
    std::vector<Kind> cargoCompanies(int cargoKind) override;

    std::vector<Movement> movements(int carino) override;
    std::optional<Invoice> invoice(int idno) override;
    std::vector<InvoiceLine> invoiceLinesOf(int carino, int stokno) override;
    std::vector<CollectionEntry> collection(int idno) override;
    std::optional<CardPayment> cardPayment(int sirano) override;

    int recordCardPayment(const CardPayment& payment) override;
    void createPendingPayment(const PendingPayment& p) override;
    std::optional<PendingPayment> pendingPayment(const std::string& reference) override;
    bool settlePendingPayment(const PendingPayment& outcome, const CardPayment* payment) override;
    std::vector<Announcement> announcements(bool advertisements) override;
    int announcementCount(bool advertisements) override;
    std::optional<Picture> banner(int slot) override;
    std::string setting(const std::string& key) override;

    int storeMessage(const OutboxMessage& m) override;

private:
    pg::Result q(std::string_view sqlText, const pg::Params& p = {}) { return pool_.query(sqlText, p); }
    bool changeOne(std::string_view sqlText, const pg::Params& p);
    std::vector<OrderLine> readOrderLines(std::string_view where, const pg::Params& p);
    std::vector<CustomerSummary> readSummaries(std::string_view where, const pg::Params& p);
    void fillItems(std::vector<OrderLine>& lines);

    pg::Pool pool_;
    int searchWindow_ = 4000;
};

}  // namespace server
