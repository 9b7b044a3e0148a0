#pragma once

// Makes the home ready for use, in start-up order: the folders, a module waiting in
// Updates/, the scramble key setting, then every file a new home needs that is missing
// (settings file, accounts file, HtmlFormatMail.txt, countries file, standard templates,
// the event sounds new accounts play, the module shipped beside the executable). What is
// there already is left as it is, so a home that has everything is not written to. Both programs run it at start, on
// the main thread, while they hold the home's single-instance lock.
// True when the accounts file was missing: the home's first use (the window then shows
// the first-use wizard). A file that cannot be written raises ECannotOpenFile.
bool PrepareHome();
