/*
 * Runs each reported change of the keyboard count on its own thread and serialises the runs by
 * ticket: Start hands out consecutive tickets, and each thread waits on changed_ until serving_
 * equals its ticket. On leaving, it advances serving_ and wakes the others. Stop sets stopping_
 * and joins every thread, so runs still waiting give up.
 */
#include "shell/presence.h"

namespace q804 {

PresenceHandler::PresenceHandler(ShellState& shell, session::KeyboardSession& session,
                                 PresenceCallbacks callbacks, PresenceTiming timing)
    : shell_(shell), session_(session), callbacks_(std::move(callbacks)), timing_(timing) {}

PresenceHandler::~PresenceHandler() {
    Stop();
}

void PresenceHandler::Start(int count) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return;
    }
    ReapFinished();
    const std::uint64_t ticket = nextTicket_++;
    Worker& worker = workers_.emplace_back();
    // The lambda holds a reference to its list element, which std::list keeps in place while other
    // elements are added or erased; ReapFinished or Stop joins it before it goes.
    worker.thread = std::thread([this, ticket, count, &worker] {
        {
            std::unique_lock turn(mutex_);
            changed_.wait(turn, [&] { return stopping_ || serving_ == ticket; });
        }
        if (!Stopping()) {
            Run(count);
        }
        // Advanced even when the run was skipped, or the next ticket would wait forever;
        // notify_all because each waiter checks its own ticket.
        std::lock_guard done(mutex_);
        ++serving_;
        worker.done = true;
        changed_.notify_all();
    });
}

void PresenceHandler::ReapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void PresenceHandler::Stop() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        // Joined outside the lock, since each finishing thread must take mutex_ to mark itself
        // done.
        workers.swap(workers_);
    }
    for (Worker& worker : workers) {
        worker.thread.join();
    }
}

void PresenceHandler::WaitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return serving_ == nextTicket_; });
}

bool PresenceHandler::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_ || shell_.quitting.load();
}

bool PresenceHandler::WaitForInit() {
    std::unique_lock lock(mutex_);
    while (shell_.initDone.load() == 0) {
        if (stopping_ || shell_.quitting.load()) {
            return false;
        }
        changed_.wait_for(lock, timing_.initPoll);
    }
    return !stopping_;
}

void PresenceHandler::Run(int count) {
    // A count equal to the stored one, such as a second report of 1 while 1 is stored, is not a
    // change.
    if (count == shell_.deviceCount.load()) {
        return;  // nothing changed
    }
    if (count > 0) {
        // The firmware gate may end the program here.
        callbacks_.send(shell::kMsgOpenOrVersion, shell::kCodeVersion);
        if (Stopping()) {
            return;
        }
        if (Status read = session_.ReadKeyboardBasics();
            !read && !read.error().languageKey.empty() && callbacks_.showMessage) {
            callbacks_.showMessage(read.error().languageKey);
        }
        if (Stopping()) {
            return;
        }
        if (callbacks_.reloadFromKeyboard) {
            callbacks_.reloadFromKeyboard();
        }
        callbacks_.send(shell::kMsgProfileRefresh, shell::kCodeProfile);
    } else if (shell_.deviceCount.load() != 0) {
        session_.ForgetProfile();
        callbacks_.send(shell::kMsgCloseEditors, 0);
        callbacks_.hideWindow();
    }
    // The icon and deviceCount are stored only once the tray icon exists; a run that gives up here
    // leaves the old count for the next comparison.
    if (!WaitForInit()) {
        return;
    }
    const int icon = count > 0 ? shell::kIconKeyboard : shell::kIconNoKeyboard;
    shell_.savedTrayIconId.store(icon);
    callbacks_.setTrayIcon(icon);
    shell_.deviceCount.store(count);
    // Only the first run to get here may open the window, and only with a keyboard present; either
    // way, later runs never open it.
    if (shell_.autoOpenDone.load() == 0) {
        if (count > 0) {
            callbacks_.post(shell::kMsgOpenOrVersion, shell::kCodeOpen);
        }
        shell_.autoOpenDone.store(1);
    }
}

}  // namespace q804
