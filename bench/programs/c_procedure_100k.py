def wa(a, b):
    return a + b
t = 0
for i in range(1, 100001):
    t = t + wa(i, 2)
