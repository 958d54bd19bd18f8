// The floor of the start-up benchmark: a program that does nothing, linked with the libraries the
// `kestomar` program loads (the dynamic loader's share of every command).
int main() { return 0; }
