#pragma once

// Puts every stored password of the home (accounts, their outgoing servers, the two
// proxies) where passwords now live (app/password_store.h): into the keyring, or back
// into the files. A password kept in a keyring that does not answer stays there.
// Run with the home's lock held, when the home is set up and when the setting changes.
void MovePasswordsToTheirPlace();
