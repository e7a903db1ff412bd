#pragma once

// The keyboard's on-board profiles: the one count every layer loops over.

namespace q804 {

inline constexpr int kProfileCount = 3;

constexpr bool IsProfileIndex(int profile) {
    return profile >= 0 && profile < kProfileCount;
}

}  // namespace q804
