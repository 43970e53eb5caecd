a = 0
while True:
    a = a + 1
    if not a < 1000000:
        break
print(a)
