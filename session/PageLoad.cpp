/*
 * Runs a page's data load as a background task over a cloned connection, while the page's grid and
 * extra widgets are disabled and its busy indicator is shown. start refuses a second load while
 * one runs. begin and end bracket the work around the task. Run carries the connection, the load,
 * the table and the failure flag from the task to the continuation. The destructor clears the
 * shared alive_ flag, so a continuation that arrives after the PageLoad is gone does nothing.
 */
#include "session/PageLoad.h"

#include "data/MemTable.h"
#include "platform/Services.h"
#include "session/Async.h"
#include "session/Utilities.h"

namespace session {

// What the work and the continuation of one load share.
struct PageLoad::Run {
    std::unique_ptr<remote::Connection> connection;
    Load load;
    data::MemTable* table = nullptr;
    int connectFlag = 0;
    bool hata = false; // the load failed
};

PageLoad::PageLoad(remote::Connection& mainConnection, Options options)
    : mainConnection_(mainConnection), options_(std::move(options)), alive_(std::make_shared<bool>(true)) {}

PageLoad::~PageLoad() {
    *alive_ = false;
}

bool PageLoad::start(Load load) {
    // A start while a load is running returns false, and the new load is dropped.
    if (running_) return false;
    running_ = true;
    begin();

    auto run = std::make_shared<Run>();
    // The task works on a clone, so the shared main connection is not used off its own thread.
    run->connection = mainConnection_.clone();
    run->load = std::move(load);
    run->table = options_.table;
    run->connectFlag = options_.connectFlag;

    std::weak_ptr<bool> alive = alive_;
    Async([run] {
        // A connection that cannot be opened marks failure and skips the load; the table's
        // controls are then left untouched.
        if (!remote::BaglantiKur(*run->connection, run->connectFlag)) {
            run->hata = true;
            return;
        }
        // The table's controls are re-enabled after the load even when it throws, because the
        // catch sits between the two calls.
        if (run->table) run->table->disableControls();
        try {
            // The load returns its own failure flag; a missing load counts as success.
            run->hata = run->load ? run->load(*run->connection) : false;
        } catch (...) {
            run->hata = true;
        }
        if (run->table) run->table->enableControls();
        run->connection->close();
    }).Await([this, run, alive] {
        run->connection.reset();
        // Also runs when the PageLoad was destroyed: the weak pointer has expired or the flag is
        // false, and end must not touch the freed object.
        if (alive.expired() || !*alive.lock()) return;
        end(*run);
    });
    return true;
}

void PageLoad::begin() {
    if (options_.busyIndicator) options_.busyIndicator->setVisible(true);
    if (options_.grid.setEnabled) options_.grid.setEnabled(false);
    if (options_.grid.detach) options_.grid.detach();
    for (const auto& w : options_.alsoDisabled)
        if (w) w->setEnabled(false);
}

void PageLoad::end(Run& run) {
    std::exception_ptr finishError;
    // An exception from finish is held back, so the widgets are restored and running_ is cleared
    // before it is rethrown.
    if (options_.finish) {
        try {
            options_.finish(run.hata);
        } catch (...) {
            finishError = std::current_exception();
        }
    }
    if (options_.grid.attach) options_.grid.attach();
    if (options_.grid.setEnabled) options_.grid.setEnabled(true);
    for (const auto& w : options_.alsoDisabled)
        if (w) w->setEnabled(true);
    if (options_.busyIndicator) options_.busyIndicator->setVisible(false);
    running_ = false;

    // Any failure, of the open or of the load, shows the connection-failed box, except with
    // connect flag 1, where BaglantiKur shows its own final message.
    if (run.hata && options_.connectFlag != 1)
        MesajGoster(remote::connectionFailedText(), MsgKind::Error, platform::kOk, MsgButton::OK);
    if (finishError) std::rethrow_exception(finishError);
}

} // namespace session
