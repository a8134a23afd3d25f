// A program that does nothing: what the tests judge of it lies in how it is linked.

int main() { return 0; }
