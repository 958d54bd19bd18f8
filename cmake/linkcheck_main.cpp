// The empty program of the link checks (cmake/Kestomar.cmake): only the archive linked matters.
int main() { return 0; }
