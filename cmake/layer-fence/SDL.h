// Only app/platform reaches SDL2 and curl: everything above it goes through the platform's own
// interfaces (a sprite is an opaque handle, HTTP goes through the platform's client).
#error "SDL2 and curl belong to app/platform; use the platform's interfaces instead"
