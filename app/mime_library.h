#pragma once

// GMime needs one initialisation per process before any of its parsers runs; every
// caller of GMime calls this first (it is cheap after the first call).
void InitMimeLibrary();
