#pragma once
// The toolkit's own texts (the print, page setup, font and file dialogs, the
// standard buttons, the overwrite question) in Japanese, like every text of the
// program.

// Loads Qt's Japanese catalogue into the application object and returns whether it
// was found. Without it (the translations package not installed) the toolkit's
// dialogs speak English and nothing else changes. The few texts the catalogue
// lacks are supplied from the program's own strings. Call once, after the application
// object exists; a second call does nothing.
bool InstallToolkitTranslations();
