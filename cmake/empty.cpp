// Intentionally empty: the shared library is made of its layers only.
