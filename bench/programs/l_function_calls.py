import math

s = "abcdefghij"
x = -7
a = 0
for _ in range(100000):
    a = a + abs(x)
    a = a + math.trunc(x)
    a = a + len(s)
    l = s[:3]
    a = a + math.floor(2.5 + 0.5)
print(f"{a:.15g}/{l}")
