#pragma once

// The profile manager's controls: where each is placed from its layout file and which texts
// of the language files it shows. Shared by the profile manager's window only.

#include <string_view>

#include "ui/main/profile_dialog.h"

namespace q804::profile_layout {

using Ids = CQuorvane_DlgProfile;

struct DialogButton {
    int id;
    std::string_view skinKey;
    std::string_view tooltipKey;
};

inline constexpr DialogButton kButtons[] = {
    {Ids::kIdAdd, "FUNC_ADD", "PROFILE_ADD_PROMPT"},
    {Ids::kIdLoad, "FUNC_LOAD", "PROFILE_LOAD_PROMPT"},
    {Ids::kIdDelete, "FUNC_DELETE", "PROFILE_DELETE_PROMPT"},
    {Ids::kIdOk, "CONTROL_OK", "TIP_PROFILE_OK"},
    {Ids::kIdCancel, "CONTROL_CANCEL", "TIP_PROFILE_CANCEL"},
    {Ids::kIdApply, "CONTROL2_APPLY", "TIP_PROFILE_APPLY"},
};

struct Column {
    int index;
    std::string_view titleKey;
    int width;
};

// Left-aligned, of fixed widths.
inline constexpr Column kColumns[] = {
    {Ids::kColumnActive, "PROFILE_LIST_ACTIVE", 60},
    {Ids::kColumnName, "PROFILE_LIST_NAME", 120},
    {Ids::kColumnPath, "PROFILE_LIST_PATH", 230},
};

inline constexpr std::string_view kListSkinKey = "PROGRAM_LIST";
inline constexpr std::string_view kListTooltipKey = "TIP_PROFILE_LIST";

}  // namespace q804::profile_layout
