#pragma once

// TitleScript.js as the build found it, with NUDGEKIT_BUS_NAME still in place of our bus name.
extern const char* const KWinScriptTemplate;
