#pragma once

// The user's guide: Chinese HTML pages shipped with the program. Each use writes them
// into Help/ in the home (rewriting any page that differs from the shipped one) and
// opens the page in the user's browser.

// Opens the page of a help topic at the topic's place; an unknown topic opens the
// contents.
void ShowHelpTopic(int topic);
// Opens the contents page.
void ShowHelpContents();
