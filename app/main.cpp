#include <cstdio>

int main()
{
    std::printf("Orvelstrand %s\n", ORV_VERSION);
    return 0;
}
