#pragma once

// Shows the wait cursor for the guard's lifetime. Guards nest: each one restores the
// cursor that was shown before it, also when the work in between throws.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
