c = 0
for i in range(1, 1000001):
    if i % 3 == 0:
        c = c + 1
