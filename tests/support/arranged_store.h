#pragma once

// The working store of a session, writable, for a test to arrange what it starts from. The
// program itself writes it only through the session's edits.

#include "model/assignment_store.h"
#include "session/keyboard_session.h"

namespace q804::session {

struct StoreArrangement {
    static model::AssignmentStore& Of(KeyboardSession& session) { return session.store_; }
};

}  // namespace q804::session

namespace q804::testing {

inline model::AssignmentStore& ArrangedStore(session::KeyboardSession& session) {
    return session::StoreArrangement::Of(session);
}

}  // namespace q804::testing
