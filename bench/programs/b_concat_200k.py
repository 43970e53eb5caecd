s = ''
for _ in range(200000):
    s = s + 'ab'
