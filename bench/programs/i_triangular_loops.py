c = 0
for i in range(1, 1501):
    for j in range(i + 1, 1501):
        if (i + j) % 5 == 0:
            c = c + 1
print(c)
