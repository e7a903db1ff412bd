#pragma once

// What a simulated keyboard's memory holds, decoded as the program decodes it when the
// keyboard arrives: its macros and what one key of a profile does.

#include <algorithm>
#include <string>
#include <vector>

#include "device/sim/keyboard_memory.h"
#include "model/key_table_codec.h"
#include "model/macro_area.h"
#include "model/store_image.h"

namespace q804::testing {

struct KeyboardReadBack {
    std::string problem;  // empty when the memory decoded
    std::vector<model::MacroRecord> macros;
    model::AssignmentEntry key;
};

inline KeyboardReadBack ReadBack(const device::sim::KeyboardMemory& memory, int profile,
                                 model::KeySlot slot) {
    KeyboardReadBack back;
    auto macros = model::DecodeMacroArea(memory.macroArea, u"Macro ");
    if (!macros) {
        back.problem = macros.error().message;
        return back;
    }
    back.macros = std::move(macros).value();
    model::KeyTable factory{};
    std::copy(memory.factoryKeyTable.begin(), memory.factoryKeyTable.end(), factory.begin());
    model::StoreImage image;
    model::DecodeKeyTable(image, profile, memory.KeyTable(profile), factory);
    back.key = image.Entry(model::EntryNumber(profile, slot));
    return back;
}

inline std::vector<model::MacroAction> ActionsOf(const model::MacroRecord& macro) {
    std::vector<model::MacroAction> actions;
    for (std::size_t i = 0; i < macro.usableActionCount(); ++i) {
        actions.push_back(macro.action(i));
    }
    return actions;
}

// The actions as the keyboard keeps them: delays in whole steps of 10 ms.
inline std::vector<model::MacroAction> AsKept(std::vector<model::MacroAction> actions) {
    for (model::MacroAction& action : actions) {
        action.delayMs -= action.delayMs % model::area::kDelayUnitMs;
    }
    return actions;
}

}  // namespace q804::testing
