// Keeps a library buildable while its folder holds no source of its own yet.
