// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixed facts about the program itself, kept in one place. The version comes from the build.

#include "Version.h"

namespace kl {

// The maker's lines on the Info tab. Neutral placeholders: they name no real company.
inline constexpr const char* kMakerName = "Producent wskaźnika KL709R";
inline constexpr const char* kMakerAddress = "ul. Przykładowa 1, 00-000 Miasto";
inline constexpr const char* kMakerContact = "e-mail: kontakt@example.com   www: www.example.com";

}  // namespace kl
